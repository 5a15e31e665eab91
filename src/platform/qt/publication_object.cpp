#include "platform/qt/publication_object.h"

#include "platform/core/ansi.h"

namespace ludora {

namespace {
std::string Ansi(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
QString Unicode(std::string_view ansi) {
  std::u16string u = AnsiToUtf16(ansi);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}
}  // namespace

void PublicationObject::ldExecAction(const QString& action) { target_.ExecAction(Ansi(action)); }

QString PublicationObject::ldGetVar(const QString& name) {
  return Unicode(target_.GetVar(Ansi(name)));
}

void PublicationObject::ldSetVar(const QString& name, const QString& value) {
  target_.SetVar(Ansi(name), Ansi(value));
}

}  // namespace ludora
