#pragma once

// The event pump: each Poll takes at most one event from SDL's queue and remembers, for good,
// whether it was the quit request. Every other event is dropped.
class CEvents {
  public:
    CEvents() : quit(false) {}

    void Poll();
    bool IsQuit() const { return quit; }
    void Delay(unsigned ms);

  private:
    bool quit;
};

extern CEvents events;
