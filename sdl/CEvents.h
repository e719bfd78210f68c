#pragma once

// The event pump: each Poll takes at most one event from SDL's queue and remembers, for good,
// whether it was the quit request. It also remembers that the window must be drawn again (part
// of it was uncovered, or its size changed), until TakeExposed hands that on. Every other event
// is dropped. Poll tells whether it took an event, so that a caller can empty the queue.
class CEvents {
  public:
    CEvents() : quit(false), exposed(false) {}

    bool Poll();
    bool IsQuit() const { return quit; }
    // True once after one or more repaint requests; the next call is false until another one.
    bool TakeExposed();
    void Delay(unsigned ms);

  private:
    bool quit;
    bool exposed;
};

extern CEvents events;
