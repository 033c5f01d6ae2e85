// An environment variable set for one test, restored after it.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

class EnvSetting {
 public:
  EnvSetting(const char* Name, const char* Value) : name_(Name) {
    // The old value is copied before setenv, which may invalidate getenv's pointer; an unset
    // variable leaves old_ empty.
    if (const char* old = std::getenv(Name)) old_ = old;
    setenv(Name, Value, 1);
  }
  ~EnvSetting() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object.
  const char* name_;
  std::optional<std::string> old_;
};
