// Function bodies in JScript or JavaScript, run by QJSEngine with the "Publication" object.
// Any other language answers that it is not available here.
#pragma once

#include "platform/services/script_languages.h"

namespace ludora {

class JsScriptLanguages : public ScriptLanguageService {
 public:
  ForeignScriptResult Run(std::string_view language, std::string_view body, int timeoutMs,
                          AutomationTarget& publication) override;
};

}  // namespace ludora
