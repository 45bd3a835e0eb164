#pragma once
// CUE sheet lines of a stream recording.
#include <QString>
#include <QStringList>

// "004:35:00": at least three digits of minutes, two of seconds, ":00".
QString cueIndexTime(qint64 totalSeconds);
// The four lines of one track entry, with their leading spaces.
QStringList cueTrackEntry(int number, const QString &title, const QString &indexTime);
// "record stream/<name>.cue", beside the audio files of the recording.
QString cueRelativePath(const QString &streamRecordName);
