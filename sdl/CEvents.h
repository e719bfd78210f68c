#pragma once

// The event pump: each Poll takes at most one event from SDL's queue and remembers, for good,
// whether it was the quit request. Every other event is dropped. Poll tells whether it took an
// event, so that a caller can empty the queue.
class CEvents {
  public:
    CEvents() : quit(false) {}

    bool Poll();
    bool IsQuit() const { return quit; }
    void Delay(unsigned ms);

  private:
    bool quit;
};

extern CEvents events;
