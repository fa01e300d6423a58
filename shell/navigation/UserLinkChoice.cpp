/*
 * Tracks one choice at a time by serial. Begin bumps the serial, and Answer, GiveUp and Landed act
 * only for the current serial in the right state. Follow lets the chosen link through once within
 * Window of the last input.
 */
#include "shell/navigation/UserLinkChoice.h"

int TUserLinkChoice::Begin(qint64 now, TBy by)
{
    ++serial_;
    waiting_ = true;
    landing_ = by == TBy::Press;
    link_.clear();
    at_ = now;
    return serial_;
}

void TUserLinkChoice::Touch(qint64 now)
{
    at_ = now;
}

void TUserLinkChoice::Answer(int serial, const QString& link)
{
    if (serial != serial_ || !waiting_)
        return;
    waiting_ = false;
    link_ = link;
    // No link: nothing that the press's landing could still take back.
    if (link_.isEmpty())
        landing_ = false;
}

void TUserLinkChoice::GiveUp(int serial)
{
    if (serial != serial_ || !waiting_)
        return;
    waiting_ = false;
    landing_ = false;
    link_.clear();
}

void TUserLinkChoice::Landed(int serial, bool inDocument)
{
    if (serial != serial_ || waiting_ || !landing_)
        return;
    landing_ = false;
    if (!inDocument)
        link_.clear();
}

bool TUserLinkChoice::Follow(const QUrl& url, qint64 now)
{
    // Here now < at_ rejects a clock that went back. With at_ 5000, a now of 6001 exceeds Window
    // and the choice has lapsed.
    if (waiting_ || landing_ || link_.isEmpty() || now - at_ > Window || now < at_)
        return false;
    const QUrl chosen(link_);
    if (!chosen.isValid() || chosen != url)
        return false;
    link_.clear();
    return true;
}

void TUserLinkChoice::Clear()
{
    ++serial_;
    waiting_ = false;
    landing_ = false;
    link_.clear();
}
