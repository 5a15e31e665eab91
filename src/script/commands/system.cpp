// System services: SystemInfo, SetMousePos, GetMousePos, ClickMouse, MCICommand, LoadIcon.
// The mouse, the media control interface and the icons are outside services: their doubles
// report them as not available.
#include <cstdlib>
#include <string>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/commands/data.h"
#include "script/errorcodes.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

namespace {

// Sets [LastError] to the not-available message naming the command being run.
void NotAvailable(TActionEval& e) { e.vars().SetLastError(NotAvailableMessage(e.record().name)); }

void CmdSystemInfo(TActionEval& e) {
  Vars& v = e.vars();
  const std::string& name = e.param(1);
  std::string value;
  // A name holding % is read as an environment variable with every % removed, so "%HOME%" looks up
  // HOME; an unset variable gives empty text. Any other name is read as a script variable.
  if (name.find('%') != std::string::npos) {
    std::string env;
    for (char c : name)
      if (c != '%') env += c;
    if (const char* s = std::getenv(AnsiToUtf8(env).c_str())) value = Utf8ToAnsi(s);
  } else {
    value = v.GetVariableValue(name);
  }
  v.SetLastError("");
  v.SetVariable(e.param(2), value);
}

// The pointer goes to the point in steps: the longer axis advances 8 pixels a step (the other in
// proportion, never past the point), 15 ms apart.
void CmdSetMousePos(TActionEval& e) {
  MouseService& mouse = *e.engine().services().mouse;
  int tx = TruncatedNumber(e.param(1)), ty = TruncatedNumber(e.param(2));
  int x, y;
  if (!mouse.GetPos(x, y)) return NotAvailable(e);
  // The differences are computed in long long so that distances between extreme int coordinates
  // cannot overflow.
  long long dx = static_cast<long long>(tx) - x, dy = static_cast<long long>(ty) - y;
  long long len = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  // For example, going from (0,0) to (20,10) gives len 20: steps at (8,4) and (16,8), then the
  // final (20,10). A distance of 8 or less jumps straight to the point.
  for (long long k = 8; k < len; k += 8) {
    if (!mouse.SetPos(static_cast<int>(x + dx * k / len), static_cast<int>(y + dy * k / len)))
      return NotAvailable(e);
    e.engine().host().Wait(-15, false, [] { return false; });
  }
  if (!mouse.SetPos(tx, ty)) return NotAvailable(e);
  e.vars().SetLastError("");
}

void CmdGetMousePos(TActionEval& e) {
  int x, y;
  if (!e.engine().services().mouse->GetPos(x, y)) return NotAvailable(e);
  Vars& v = e.vars();
  v.SetLastError("");
  v.SetVariable(e.param(1), std::to_string(x));
  v.SetVariable(e.param(2), std::to_string(y));
}

void CmdClickMouse(TActionEval& e) {
  MouseService& mouse = *e.engine().services().mouse;
  // The button is pressed, held through a 100 ms wait and then released; only the press decides
  // whether the mouse is reported as not available.
  if (!mouse.SendButton(true)) return NotAvailable(e);
  e.engine().host().Wait(-100, false, [] { return false; });
  mouse.SendButton(false);
  e.vars().SetLastError("");
}

void CmdMCICommand(TActionEval& e) {
  int error = 0;
  std::string response, errorText;
  MediaControlService& media = *e.engine().services().mediaControl;
  if (!media.SendString(e.param(1), error, response, errorText)) {
    // When the service reports its files missing, the error is set without a box; other failures
    // go through NotAvailable.
    if (media.FilesMissing()) return e.vars().SetLastErrorWithoutBox(NotAvailableMessage(e.record().name));
    return NotAvailable(e);
  }
  // The answer buffer holds 260 characters with the terminating zero.
  if (response.size() > 259) response.resize(259);
  Vars& v = e.vars();
  // MCIResult and MCIResponse are set after every command that was sent; [LastError] gets the
  // error text only when the code is nonzero.
  v.SetVariable("MCIResult", std::to_string(error));
  v.SetVariable("MCIResponse", response);
  v.SetLastError(error != 0 ? errorText : std::string());
}

void CmdLoadIcon(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  IconService& icons = *e.engine().services().icons;
  Vars& v = e.vars();
  v.SetLastError("");
  // "TRAYICON" in parameter 2, in any case, selects the tray icon.
  bool tray = AnsiSameText(TrimView(e.param(2)), "TRAYICON");
  std::string_view name = TrimView(e.param(1));
  bool ok;
  if (name.empty()) {
    ok = icons.SetIcon(tray, {}, nullptr);
  } else if (std::string contents; host.ReadEmbeddedFile(
                 IsEmbeddedFileName(name) ? name.substr(kEmbeddedFilePrefix.size()) : name, contents)) {
    ok = icons.SetIcon(tray, name, &contents);
  } else {
    std::string native = NativeFileName(data::DataPath(e, name));
    // A name found neither embedded nor on disk sets [LastError] to the text of code 2, and
    // SetIcon is not called.
    if (!FileExistsNative(native)) return v.SetLastError(ErrorCodeText(2));
    ok = icons.SetIcon(tray, native, nullptr);
  }
  if (!ok) NotAvailable(e);
}

}  // namespace

void RegisterSystemCommands(CommandTable& t) {
  t.Bind(Cmd::SystemInfo, CmdSystemInfo);
  t.Bind(Cmd::SetMousePos, CmdSetMousePos);
  t.Bind(Cmd::GetMousePos, CmdGetMousePos);
  t.Bind(Cmd::ClickMouse, CmdClickMouse);
  t.Bind(Cmd::MCICommand, CmdMCICommand);
  t.Bind(Cmd::LoadIcon, CmdLoadIcon);
}

}  // namespace ludora
