#pragma once

#include "XvfbDesktop.h"

// The Windows executable under Wine, on an Xvfb: Wine makes the program's window an X window.
class CWineDesktop : public CXvfbDesktop {
  public:
    CWineDesktop() { EmulateWith({"wine"}); }
    std::string Missing() const override { return FirstMissing({"wine", "wineserver"}); }
    // The Xvfb, and one wineserver that outlives each run by 30 s.
    bool Start() override;
    CProcess::Env Environment() const override;
    // Wine's own shutdown of a Windows process takes seconds after the program has returned.
    double CloseBudget() const override { return 5.0; }
};
