#pragma once
// Telling the user which encoder failed and why. The engine only reports
// that a start failed; the reason is found by looking at what the start
// needs: a writable output folder and the encoder program.
#include <QString>

#include "recording/OutputNames.h"

// The program a format's command line names: "lame.exe", "flac.exe", "oggenc2.exe".
QString encoderProgram(RecordFormat f);
// "MP3", "FLAC", "OGG".
QString formatName(RecordFormat f);

// Why an encoder could not start writing outputFile (an absolute path):
// the folder is missing or not writable, or neither the program nor its
// platform name (lame, flac, oggenc) is found on the search path; otherwise
// a general text with the engine's error code.
QString encoderStartFailureReason(RecordFormat f, const QString &outputFile, int errorCode);

// The message for an encoder that did not start.
QString encoderStartFailureMessage(RecordFormat f, const QString &reason);
// The message for an encoder that ended while it was writing (a full disk,
// a crash). A track's incomplete file is removed; a stream recording's file
// keeps what was written. It names no file, so a disk that stays full is
// told once, not at every title.
QString encoderDiedMessage(RecordFormat f, bool fileRemoved);
