// The media control command strings of MCICommand.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

class MediaControlService {
 public:
  virtual ~MediaControlService() = default;
  // Carries out one command string: error 0 on success, else its number, with errorText the
  // text for it; response: the answer text. False when no media control exists here.
  virtual bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) = 0;
};

class NullMediaControl : public MediaControlService {
 public:
  bool SendString(std::string_view, int&, std::string&, std::string&) override { return false; }
};

}  // namespace ludora
