// The outside services the script engine and the commands use, one interface per concern, each
// with a do-nothing double beside it. The player installs its real ones; a service it does not
// have stays the double, whose commands answer that they are not available on this system.
#pragma once

#include "platform/services/flash_player.h"
#include "platform/services/http.h"
#include "platform/services/icons.h"
#include "platform/services/mail.h"
#include "platform/services/media_control.h"
#include "platform/services/mouse.h"
#include "platform/services/script_languages.h"
#include "platform/services/printer.h"
#include "platform/services/processes.h"
#include "platform/services/web_engine.h"

namespace ludora {

struct Services {
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  MouseService* mouse = &nullMouse;
  MediaControlService* mediaControl = &nullMediaControl;
  IconService* icons = &nullIcons;
  ScriptLanguageService* scriptLanguages = &nullScriptLanguages;
  HttpService* http = &nullHttp;
  MailService* mail = &nullMail;
  PrinterService* printer = &nullPrinter;
  ProcessService* processes = &nullProcesses;
  FlashPlayerService* flashPlayer = &nullFlashPlayer;
  WebEngineService* webEngine = &nullWebEngine;

 private:
  NullMouse nullMouse;
  NullMediaControl nullMediaControl;
  NullIcons nullIcons;
  NullScriptLanguages nullScriptLanguages;
  NullHttp nullHttp;
  NullMail nullMail;
  NullPrinter nullPrinter;
  NullProcesses nullProcesses;
  NullFlashPlayer nullFlashPlayer;
  NullWebEngine nullWebEngine;
};

}  // namespace ludora
