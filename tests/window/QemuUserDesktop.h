#pragma once

#include "XvfbDesktop.h"

// A build for another architecture (arm64), on an Xvfb, run under qemu-user with that
// architecture's packages as its root: NEWTON_FOREIGN_EMULATOR (qemu-aarch64) and
// NEWTON_FOREIGN_ROOT name them. Its SDL loads that architecture's Mesa, all of it emulated.
class CQemuUserDesktop : public CXvfbDesktop {
  public:
    std::string Missing() const override;
    bool Emulated() const override { return true; }
    std::vector<std::string> Command(const std::string& program) const override;
};
