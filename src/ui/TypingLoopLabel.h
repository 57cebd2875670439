#pragma once

#include "kit/controls/Label.h"

#include <memory>
#include <vector>

namespace kit {
class Timer;
class TimerEvent;
} // namespace kit

namespace tesmora {

// A playful busy indicator: types a word one character per tick in the word's colour,
// holds the finished word, clears itself and types the next, cycling through "beeping",
// "booming.." and "downloading" until stopped.
//
// Timing: one tick every intervalMs; a finished word is held for the smallest number of
// ticks that uses up pauseMs (with 80 and 600: 8 ticks), and on the hold's last tick the
// label is cleared and recoloured for the next word. With a pause of 0 or less the first
// word, once typed, stays.
//
// The animation runs until stop() or dispose(), whether or not the label is on a stage.
class TypingLoopLabel : public kit::Label {
    Q_OBJECT
public:
    struct Message {
        QString text;
        quint32 color; // 0xRRGGBB
    };

    explicit TypingLoopLabel(int intervalMs = 80, int pauseMs = 600);
    ~TypingLoopLabel() override;

    // Begins again with the first word, from an empty label; does nothing while running.
    void start();
    // Stops the ticks and empties the label at once; a tick already on its way changes
    // nothing. Calling it again does no harm.
    void stop();
    bool running() const { return _running; }

    const std::vector<Message>& messages() const { return _messages; }
    int currentMessageIndex() const { return _currentMessageIndex; }
    int intervalMs() const { return _intervalMs; }
    int pauseMs() const { return _pauseMs; }
    // The ticking timer (tests drive ticks through it).
    kit::Timer* typingTimer() const { return _typingTimer.get(); }

    void dispose() override;

private:
    // Replaces the theme's text format with the application font in colour.
    void applyColor(quint32 color);
    void moveToNextMessage();
    void onTimer(kit::TimerEvent& event);

    std::vector<Message> _messages;
    int _currentMessageIndex = 0;
    int _currentCharIndex = 0;
    int _intervalMs;
    int _pauseMs;
    int _pauseRemaining = 0;
    bool _running = false;
    std::unique_ptr<kit::Timer> _typingTimer;
};

} // namespace tesmora
