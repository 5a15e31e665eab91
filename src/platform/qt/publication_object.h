// The "Publication" automation object as a QObject: foreign scripts run by QJSEngine (function
// files) and web pages reached through QWebChannel call its three methods. What they do is
// the AutomationTarget's: the script engine's for function files, the browser object's own for
// web pages.
#pragma once

#include <QObject>
#include <QString>

#include "platform/services/script_languages.h"

namespace ludora {

class PublicationObject : public QObject {
  Q_OBJECT
 public:
  explicit PublicationObject(AutomationTarget& target, QObject* parent = nullptr)
      : QObject(parent), target_(target) {}

  // Runs the text as an action script.
  Q_INVOKABLE void ldExecAction(const QString& action);
  // The value of a variable (the name with or without brackets). The original's out
  // parameter is the return value here.
  Q_INVOKABLE QString ldGetVar(const QString& name);
  Q_INVOKABLE void ldSetVar(const QString& name, const QString& value);

 private:
  AutomationTarget& target_;
};

}  // namespace ludora
