#include "app/commands/applications.h"

#include <cstdlib>

#include "app/work_form.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/actioneval.h"

namespace ludora {

namespace {

bool Exists(const std::string& f) { return FileExistsNative(ToNativePath(f)); }

// The publication file RunLudora names: as given, else by its bare name beside the running
// publication, else in the folders of PATH. Empty when none exists.
std::string FindPublication(const std::string& file, const std::string& runningPublication) {
  if (!ExtractFilePath(file).empty() && Exists(file)) return file;
  std::string path = JoinPath(ExtractFilePath(runningPublication), ExtractFileName(file));
  if (Exists(path)) return path;
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    std::string candidate = JoinPath(FromNativePath(dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos)),
                                     ExtractFileName(file));
    if (Exists(candidate)) return candidate;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return {};
}

// RunLudora: the running publication is closed as at the end of a run and another one is
// started in the same window.
void RunLudora(TWorkForm& w, TActionEval& e) {
  std::string path = FindPublication(e.param(1), w.publicationFile());
  if (path.empty()) {
    std::string text = "Fichier introuvable !";
    e.vars().SetLastError(text);
    if (e.engine().showErrors()) w.ShowErrorBox(text);
    return;
  }
  const std::string& options = e.param(2);
  w.ReplacePublication(path, AnsiFindText(options, "CLEARVARS") != std::string_view::npos,
                       AnsiFindText(options, "CLOSEWINDOWS") != std::string_view::npos);
}

}  // namespace

void RegisterApplicationCommands(CommandTable& t, TWorkForm& w) {
  t.Bind(Cmd::RunLudora, [&w](TActionEval& e) { RunLudora(w, e); });
}

}  // namespace ludora
