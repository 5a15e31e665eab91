#include "platform/web/web_schemes.h"

#include <QWebEngineUrlScheme>
#include <cctype>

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

std::string TitleScheme(const std::string& title) {
  std::string name;
  for (char c : title)
    if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return {};
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  static const char* const kWebSchemes[] = {"about", "blob", "chrome", "chrome-error", "chrome-extension", "data",
                                            "devtools", "file", "filesystem", "ftp", "http", "https", "javascript",
                                            "mailto", "qrc", "view-source", "ws", "wss"};
  for (const char* web : kWebSchemes)
    if (name == web) return {};
  return name;
}

void RegisterTitleScheme(const std::string& title) {
  const QByteArray name = QByteArray::fromStdString(TitleScheme(title));
  if (name.isEmpty() || QWebEngineUrlScheme::schemeByName(name).name() == name) return;
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace ludora
