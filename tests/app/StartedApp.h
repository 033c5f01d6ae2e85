// Commands called straight, outside a run of the program: the modules are
// started and the application's windows defined, as at start-up.
#pragma once
#include "AppSession.h"
#include "app/AppWindows.h"

class StartedAppTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    StartModules();
    DefineAppWindows();
  }
};
