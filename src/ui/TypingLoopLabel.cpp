/*
 * Types a list of coloured messages one character per timer tick, pauses after each and loops back
 * to the first. The position lives in the message index, the character index and the remaining
 * pause, which onTimer advances; start resets all three before it binds the listener, and stop
 * unbinds it and clears the text.
 */
#include "ui/TypingLoopLabel.h"

#include "themes/AppTheme.h"

#include "kit/text/TextFormat.h"
#include "kit/time/Timer.h"
#include "kit/time/TimerEvent.h"

namespace tesmora {

TypingLoopLabel::TypingLoopLabel(int intervalMs, int pauseMs)
    : _messages{{QStringLiteral("beeping"), 0x3333FF},
                {QStringLiteral("booming.."), 0x009900},
                {QStringLiteral("downloading"), 0xFF6600}},
      _intervalMs(intervalMs),
      _pauseMs(pauseMs),
      _typingTimer(std::make_unique<kit::Timer>(intervalMs))
{
    // A tick can never reach a destroyed label.
    _typingTimer->set_owner(this);
}

TypingLoopLabel::~TypingLoopLabel() = default;

void TypingLoopLabel::start()
{
    // A second start while running leaves the word in progress untouched.
    if (_running || disposed())
        return;
    _running = true;
    _currentMessageIndex = 0;
    _currentCharIndex = 0;
    _pauseRemaining = 0;
    set_text(QString());
    applyColor(_messages.front().color);
    _typingTimer->addEventListener(kit::TimerEvent::TIMER, this, &TypingLoopLabel::onTimer);
    _typingTimer->start();
}

void TypingLoopLabel::stop()
{
    _running = false;
    _typingTimer->stop();
    _typingTimer->removeEventListener(kit::TimerEvent::TIMER, this, &TypingLoopLabel::onTimer);
    set_text(QString());
}

void TypingLoopLabel::applyColor(quint32 color)
{
    set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, color));
}

void TypingLoopLabel::moveToNextMessage()
{
    // Wraps round: with three messages, index 2 is followed by (2 + 1) % 3 = 0.
    _currentMessageIndex = (_currentMessageIndex + 1) % int(_messages.size());
    _currentCharIndex = 0;
    applyColor(_messages[_currentMessageIndex].color);
    set_text(QString());
}

void TypingLoopLabel::onTimer(kit::TimerEvent&)
{
    if (!_running)
        return;
    // The pause is counted in whole ticks: with an interval of 100 and a pause of 250 it runs 150,
    // 50, -50, so the next message comes on the third tick.
    if (_pauseRemaining > 0) {
        _pauseRemaining -= _intervalMs;
        if (_pauseRemaining <= 0)
            moveToNextMessage();
        return;
    }
    const QString& word = _messages[_currentMessageIndex].text;
    if (_currentCharIndex < word.size()) {
        ++_currentCharIndex;
        set_text(word.left(_currentCharIndex));
    } else {
        // Reached one tick after the last character appeared; the full word stays visible during
        // the pause.
        _pauseRemaining = _pauseMs;
    }
}

void TypingLoopLabel::dispose()
{
    _running = false;
    _typingTimer->stop();
    _typingTimer->removeEventListenersOf(this);
    Label::dispose();
}

} // namespace tesmora
