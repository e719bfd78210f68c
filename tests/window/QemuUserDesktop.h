#pragma once

#include <memory>

#include "Desktop.h"

// A build for another architecture (arm64) run under qemu-user on a desktop of its own kind,
// with that architecture's packages as its root: NEWTON_FOREIGN_EMULATOR (qemu-aarch64) and
// NEWTON_FOREIGN_ROOT name them. Its SDL loads that architecture's Mesa, all of it emulated;
// everything else is the desktop's: every call but Missing, Emulated and Command goes to it.
class CQemuUserDesktop : public CDesktop {
  public:
    explicit CQemuUserDesktop(std::unique_ptr<CDesktop> desktop) : desktop(std::move(desktop)) {}

    std::string Missing() const override;
    bool Start() override { return desktop->Start(); }
    bool Emulated() const override { return true; }
    std::vector<std::string> Command(const std::string& program) const override;
    CProcess::Env Environment() const override { return desktop->Environment(); }
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override {
        return desktop->WaitForDrawn(program, timeoutSeconds);
    }
    bool Read(CImage& image) override { return desktop->Read(image); }
    bool Close(double& sent) override { return desktop->Close(sent); }
    double CloseBudget() const override { return desktop->CloseBudget(); }
    bool Cover(int left, int top, int width, int height) override {
        return desktop->Cover(left, top, width, height);
    }
    void Uncover() override { desktop->Uncover(); }
    bool ReadTitleBar(std::string& title, CImage& bar) override {
        return desktop->ReadTitleBar(title, bar);
    }
    bool TypeKeys(int count) override { return desktop->TypeKeys(count); }
    bool Resize(int width, int height, CWindowPlace& place) override {
        return desktop->Resize(width, height, place);
    }
    bool TitleAtLeft() const override { return desktop->TitleAtLeft(); }
    std::string ListedTitle() override { return desktop->ListedTitle(); }
    void LookFor(const std::string& title) override { desktop->LookFor(title); }

  private:
    std::unique_ptr<CDesktop> desktop;
};
