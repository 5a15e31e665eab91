/* The sample plug-in: two commands and one transition effect, written against
 * src/plugin_api/ludora_plugin.h as a plug-in author would.
 *
 *   SampleAdd "[Result]" "a" "b"        [Result] = a + b + [SampleBase]; then runs the script
 *                                       SetVar "[SampleRan]" "[Result]"
 *   SampleQuery "what" "arg" "[Var]"    what "file": [Var] = the first line of the publication
 *                                       file arg, read through the stream callback; what a
 *                                       number: [Var] = the interface's answer to that code
 *   effect "Sample Wipe"                the new page wipes in from the left in 4 steps
 *
 * Every message the player sends is appended to [SampleMessages] as "code:value;".
 *
 * Built in variants for the loader's tests: SAMPLE_CRASH (initialisation faults),
 * SAMPLE_NO_NAME (initialisation gives no name), SAMPLE_NOT_PLUGIN (no entries at all), and
 * SAMPLE_NAME to change the name. */
#include <stdio.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include "plugin_api/ludora_plugin.h"

#ifndef SAMPLE_NAME
#define SAMPLE_NAME "Sample"
#endif

#define EXPORT __attribute__((visibility("default")))

#ifdef SAMPLE_NOT_PLUGIN
EXPORT int sampleNothing(void) { return 0; }
#else

static ldGetVariableProc getVariable;
static ldSetVariableProc setVariable;
static ldRunScriptProc runScript;
static ldInterfaceProc interfaceAccess;
static ldStreamProc openStream;

static char* Copy(const char* s) {
  size_t n = strlen(s);
  char* p = malloc(n + 1);
  memcpy(p, s, n + 1);
  return p;
}

EXPORT int ldInitPlugIn(void* window, char** name, char** extra1, char** extra2) {
  (void)window;
#ifdef SAMPLE_CRASH
  raise(SIGSEGV); /* as a stray pointer would, without tripping the sanitizers of test builds */
#endif
#ifdef SAMPLE_NO_NAME
  *name = NULL;
#else
  *name = Copy(SAMPLE_NAME);
#endif
  *extra1 = Copy("Sample plug-in");
  *extra2 = NULL;
  return 1;
}

EXPORT void ldRegisterPlugIn(ldAddCommandProc addCommand, ldAddFileProc addFile, ldGetVariableProc get,
                             ldSetVariableProc set) {
  static const unsigned char addKinds[] = {LD_PARAM_VARIABLE, LD_PARAM_NUMBER, LD_PARAM_NUMBER};
  static const unsigned char queryKinds[] = {LD_PARAM_TEXT, LD_PARAM_TEXT, LD_PARAM_VARIABLE};
  static const unsigned char many[200] = {0};
  (void)addFile;
  getVariable = get;
  setVariable = set;
  addCommand(1, "Sample Add", "adds two numbers", addKinds, 3);
  addCommand(2, "SampleQuery", "asks the player", queryKinds, 3);
  addCommand(0, "SampleNever", "number 0: not registered", addKinds, 3);
  addCommand(3, "SampleTooMany", "200 parameters: refused", many, 200);
  addCommand(4, "SetVar", "named like a built-in: never found", addKinds, 3);
}

EXPORT void ldRegisterScriptProcessor(ldRunScriptProc run) { runScript = run; }
EXPORT void ldRegisterInterfaceAccess(ldInterfaceProc access) { interfaceAccess = access; }
EXPORT void ldRegisterStreamAccess(ldStreamProc open) { openStream = open; }
EXPORT void ldRegisterEffect(ldAddEffectProc addEffect) { addEffect(7, "Sample Wipe"); }

static void Query(const char* what, const char* arg, const char* var) {
  if (strcmp(what, "file") == 0) {
    ldStream* s = NULL;
    char line[256] = "";
    if (!openStream(arg, &s)) {
      setVariable(var, "(no stream)");
      return;
    }
    long n = s->read(s, line, (long)sizeof line - 1);
    line[n > 0 ? n : 0] = '\0';
    line[strcspn(line, "\r\n")] = '\0';
    s->release(s);
    setVariable(var, line);
    return;
  }
  char* text = Copy(arg);
  if (interfaceAccess(atoi(what), &text)) {
    setVariable(var, text);
    free(text);
  } else {
    setVariable(var, "(no answer)");
  }
}

EXPORT void ldExecAction(int number, char** params, int highIndex) {
  if (highIndex != LD_MAX_PARAMS - 1) return;
  if (number == 1) {
    char* base = NULL;
    long sum = atol(params[1]) + atol(params[2]);
    if (getVariable("SampleBase", &base)) {
      sum += atol(base);
      free(base);
    }
    char text[64], script[128];
    snprintf(text, sizeof text, "%ld", sum);
    setVariable(params[0], text);
    snprintf(script, sizeof script, "SetVar \"[SampleRan]\" \"[%s]\"", params[0]);
    runScript(script);
  } else if (number == 2) {
    Query(params[0], params[1], params[2]);
  }
}

EXPORT void ldMessage(int code, int value) {
  char* old = NULL;
  char entry[32];
  snprintf(entry, sizeof entry, "%d:%d;", code, value);
  if (!getVariable("SampleMessages", &old)) return;
  size_t n = strlen(old) + strlen(entry) + 1;
  char* all = malloc(n);
  snprintf(all, n, "%s%s", old, entry);
  setVariable("SampleMessages", all);
  free(old);
  free(all);
}

/* 4 steps; each copies one more quarter of the new picture, from the left. */
EXPORT ldBool ldRenderEffectEx(int effect, const ldImage* previous, const ldImage* next, const char* speed,
                               int option, const ldRect* rect, ldTarget* target) {
  (void)previous;
  (void)speed;
  (void)option;
  (void)rect;
  if (effect != 7 || !next || !target) return 0;
  ldImage* f = &target->frame;
  if (f->width != next->width || f->height != next->height) return 0;
  for (int step = 1; step <= 4; ++step) {
    int columns = f->width * step / 4;
    for (int y = 0; y < f->height; ++y)
      memcpy(f->pixels + (size_t)y * f->stride, next->pixels + (size_t)y * next->stride, (size_t)columns * 4);
    target->present(target, 20);
  }
  return 1;
}

#endif
