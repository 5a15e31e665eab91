// The entry of the JavaScript module: the program opens it at the first function written in
// JScript or JavaScript, so that the engine is loaded by the publications that have one only.
#include "platform/js/js_scripts.h"

extern "C" __attribute__((visibility("default"))) ludora::ScriptLanguageService* ludora_js_languages() {
  return new ludora::JsScriptLanguages();
}
