// The player. For now it finds and opens the publication and lists its entries; pages come next.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "app/start_messages.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/pe_icon.h"
#include "startup/command_line.h"
#include "startup/container.h"

using namespace ludora;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Utf8ToAnsi(argv[i]));
  std::string exe = FromNativePath(QCoreApplication::applicationFilePath().toStdString());
  CommandLine cl = ParseCommandLine(exe, params);

  if (cl.genericPlayer && (cl.publicationFile.empty() || !FileExistsNative(ToNativePath(cl.publicationFile)))) {
    ShowStartFailure(std::string(kGenericPlayerTitle), std::string(kNotAnApplicationText));
    return 1;
  }
  if (cl.genericPlayer) {
    // The application takes the first small icon of the publication file.
    if (auto ico = ReadFirstSmallIcon(ToNativePath(cl.publicationFile))) {
      QPixmap icon;
      if (icon.loadFromData(reinterpret_cast<const uchar*>(ico->data()), static_cast<uint>(ico->size()), "ICO"))
        app.setWindowIcon(QIcon(icon));
    }
  }
  Container container;
  int code = container.OpenContainer(cl.publicationFile);
  if (code == kContainerSecondInstance) return 0;
  if (code == kContainerOk && !container.FindEntry(kPublicationTextName)) code = kContainerReadError;
  if (code != kContainerOk) {
    std::string text = "Impossible d'acc\xE9" "der \xE0 des donn\xE9" "es de ressources.\r\r";
    text += code == kContainerNoMemory ? std::string("Pas assez de m\xE9moire !") : std::string(kReadErrorText);
    ShowStartFailure(ChangeFileExt(ExtractFileName(exe), ""), text);
    return 1;
  }
  for (const auto& e : container.entries())
    std::printf("%s\t%d\t%d\t%d\n", AnsiToUtf8(e.name).c_str(), e.kind, e.storedSize, e.unpackedSize);
  container.CloseContainer(true);
  return 0;
}
