#include "platform/web/web_schemes.h"

#include <QWebEngineUrlScheme>

namespace ludora {

void RegisterWebSchemes() {
  // Path syntax: relative names inside an embedded page resolve to other embedded files.
  // Embedded files are local: web pages cannot load them. Script links are followed from any
  // page (they never load: the browser object takes them and runs them with the page's trust).
  const struct {
    const char* name;
    QWebEngineUrlScheme::Flags flags;
  } schemes[] = {
      {"ludora-ie", QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme},
      {"ludora", QWebEngineUrlScheme::SecureScheme},
  };
  for (const auto& s : schemes) {
    if (QWebEngineUrlScheme::schemeByName(s.name).name() == s.name) continue;
    QWebEngineUrlScheme scheme(s.name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(s.flags);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

}  // namespace ludora
