#include "platform/qt/web_schemes.h"

#include <QWebEngineUrlScheme>

namespace ludora {

void RegisterWebSchemes() {
  // Path syntax: relative names inside an embedded page resolve to other embedded files. Local
  // and secure: web pages cannot load them, and they cannot read the disk.
  for (const char* name : {"ludora-ie", "ludora"}) {
    if (QWebEngineUrlScheme::schemeByName(name).name() == name) continue;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

}  // namespace ludora
