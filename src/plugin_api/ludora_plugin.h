/* ludora_plugin.h: how a plug-in library talks with the Ludora player.
 *
 * A plug-in is a shared library carried inside a publication (or beside it). The player loads it
 * at start-up, asks its name, gives it a set of callbacks, and from then on runs the script
 * commands and draws the page transitions it declared. Everything here is plain C.
 *
 * Texts: every text is zero-terminated and single-byte (Windows-1252). A text one side hands to
 * the other is allocated with malloc(); the side that receives it frees it with free().
 *
 * Two ways of naming the entries exist. The first ("ldInitPlugIn", "ldExecAction"...) is the
 * one described here in full and the one new plug-ins should export. The second, kept for
 * libraries made for older players, prefixes every name with "_" (optionally followed by "@"
 * and the byte size of the arguments) and orders some arguments differently; see LD_STD_*.
 * The player decides which it is from the initialisation entry it finds.
 *
 * The plug-in runs inside the player's process, on its interface thread: a crash in a plug-in
 * ends the player, except while the plug-in is being initialised (the player then refuses it).
 */
#ifndef LUDORA_PLUGIN_H
#define LUDORA_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int ldBool; /* 0 false, anything else true */

/* Kinds of command parameters: how the player prepares each one before the command runs. */
enum {
  LD_PARAM_TEXT = 1,     /* variables substituted */
  LD_PARAM_MESSAGE = 2,  /* as text */
  LD_PARAM_NUMBER = 3,   /* missing variables read "0"; arithmetic evaluated */
  LD_PARAM_MIXED = 4,    /* arithmetic evaluated when the text is an expression */
  LD_PARAM_FILENAME = 5, /* a file of the publication: the path of a copy on disk */
  LD_PARAM_VARIABLE = 6, /* "[Name]" given as the variable's name, for the set-variable callback */
  LD_PARAM_DATAFILE = 7, /* a data file: the path of a copy on disk when it is a publication file */
  LD_PARAM_OBJECT = 8,   /* an object name */
  LD_PARAM_MENUITEM = 9  /* a menu item */
};
#define LD_MAX_PARAMS 10

/* Codes of the message entry (ldMessage). */
enum {
  LD_MSG_SHOWN = 1,       /* the publication is shown */
  LD_MSG_CLOSING = 2,     /* the publication closes */
  LD_MSG_DEACTIVATED = 3, /* another application became active */
  LD_MSG_ACTIVATED = 4,   /* the player became active */
  LD_MSG_MOVED = 5,       /* the window moved or changed size */
  LD_MSG_PAGE = 6,        /* a page change begins; value: the target page number */
  LD_MSG_MINIMIZED = 7,
  LD_MSG_RESTORED = 8,
  LD_MSG_LOADED = 9       /* the publication text is read */
};

/* Codes of the interface-access callback. */
enum {
  LD_IF_PAGE_TITLES = 3,  /* answer: the titles of the pages, one per line (CR LF) */
  LD_IF_SUBROUTINES = 5,  /* answer: the publication's subroutine names, sorted, one per line */
  LD_IF_VERSION = 6,      /* answer: the player's version, "571.0" */
  LD_IF_OBJECT = 7,       /* in: an object name; answer: its window's number, "0" when none */
  LD_IF_ALERT = 9,        /* in: a text the player shows in an alert box; no answer */
  LD_IF_RENDER_PAGE = 11  /* in: a page name; answer: the address (decimal) of an ldImage of
                             the page drawn off screen, owned by the player until it unloads
                             its plug-ins */
};

/* A picture: width x height pixels, 32-bit words 0xAARRGGBB, rows from the top. */
typedef struct ldImage {
  int width;
  int height;
  int stride; /* bytes from one row to the next */
  unsigned char* pixels;
} ldImage;

typedef struct ldRect {
  int left, top, right, bottom;
} ldRect;

/* Where a transition draws: frame holds what the screen shows in the transition's area (at
 * first the old page); the plug-in changes its pixels and calls present() to show them, which
 * then waits waitMs milliseconds. */
typedef struct ldTarget {
  ldImage frame;
  void (*present)(struct ldTarget* target, int waitMs);
  void* player; /* the player's own */
} ldTarget;

/* A publication file opened for reading. */
typedef struct ldStream {
  /* Copies up to count bytes to buffer; returns how many (0 at the end). */
  long (*read)(struct ldStream* stream, void* buffer, long count);
  /* origin 0 start, 1 current position, 2 end; returns the new position, -1 on error. */
  long long (*seek)(struct ldStream* stream, long long offset, int origin);
  long long (*size)(struct ldStream* stream);
  /* The plug-in is done with it. */
  void (*release)(struct ldStream* stream);
  void* player; /* the player's own */
} ldStream;

/* Callbacks the player gives. */
/* Declares a command: number (the plug-in's own, not 0), name (spaces are dropped), a hint
 * (ignored), the kind of each parameter, their count (0 to LD_MAX_PARAMS; every call gives
 * exactly that many). A number 0, or more than LD_MAX_PARAMS parameters, registers nothing. */
typedef void (*ldAddCommandProc)(int number, const char* name, const char* hint, const unsigned char* kinds,
                                 int count);
typedef void (*ldAddFileProc)(const char* name); /* accepted and ignored */
/* *value receives a malloc'ed copy of the variable's value (brackets optional in name). */
typedef ldBool (*ldGetVariableProc)(const char* name, char** value);
typedef void (*ldSetVariableProc)(const char* name, const char* value);
/* Runs an action script at once, to its end. */
typedef void (*ldRunScriptProc)(const char* script);
/* *text is the input (freed by the player, may be NULL); on true, *text is the malloc'ed answer. */
typedef ldBool (*ldInterfaceProc)(int code, char** text);
/* Opens a publication file (an embedded file, by name); true with *stream set on success. */
typedef ldBool (*ldStreamProc)(const char* fileName, ldStream** stream);
/* Declares a transition effect: the plug-in's own number, and the name scripts use. */
typedef void (*ldAddEffectProc)(int number, const char* name);

/* Entries a plug-in exports. Only ldInitPlugIn is required. */
/* window: the player's main window (opaque). *name: the plug-in's name, malloc'ed, unique among
 * the loaded plug-ins; *extra1 and *extra2 may receive texts the player frees unread. */
typedef int (*ldInitPlugInEntry)(void* window, char** name, char** extra1, char** extra2);
typedef void (*ldRegisterPlugInEntry)(ldAddCommandProc addCommand, ldAddFileProc addFile,
                                      ldGetVariableProc getVariable, ldSetVariableProc setVariable);
typedef void (*ldRegisterScriptProcessorEntry)(ldRunScriptProc runScript);
typedef void (*ldRegisterInterfaceAccessEntry)(ldInterfaceProc access);
typedef void (*ldRegisterStreamAccessEntry)(ldStreamProc open);
typedef void (*ldRegisterEffectEntry)(ldAddEffectProc addEffect);
/* Runs command number; params[0..count-1] are malloc'ed (the player frees them afterwards), the
 * rest NULL; highIndex is LD_MAX_PARAMS - 1. */
typedef void (*ldExecActionEntry)(int number, char** params, int highIndex);
typedef void (*ldMessageEntry)(int code, int value);
/* Draws transition effect from previous to next in target; option: the direction (the target
 * page number minus the old one). False: the player shows next at once. Preferred over
 * ldRenderEffect when both exist. */
typedef ldBool (*ldRenderEffectExEntry)(int effect, const ldImage* previous, const ldImage* next, const char* speed,
                                        int option, const ldRect* rect, ldTarget* target);
typedef ldBool (*ldRenderEffectEntry)(int effect, const ldImage* next, ldTarget* target, const char* speed,
                                      const ldRect* rect);
/* Looked up and kept, never called by the player. */
typedef void (*ldEditActionEntry)(int number, char** params);
typedef void (*ldEditEffectEntry)(int effect, char** options);
typedef void (*ldAboutEntry)(void);

/* The older naming ("_ldInitPlugIn" or "_ldInitPlugIn@16"...): the same entries except: */
typedef void (*LD_STD_ExecActionEntry)(int number, char** params);
typedef ldBool (*LD_STD_RenderEffectExEntry)(int effect, const ldImage* previous, const ldImage* next,
                                             ldTarget* target, int left, int top, int right, int bottom,
                                             int option, const char* speed);
typedef ldBool (*LD_STD_RenderEffectEntry)(int effect, const ldImage* next, ldTarget* target, int left, int top,
                                           int right, int bottom, const char* speed);

#ifdef __cplusplus
}
#endif

#endif /* LUDORA_PLUGIN_H */
