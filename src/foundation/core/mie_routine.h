// Text, number and file helpers that fix how numbers look in every project file and listing.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace foundation {

// Items of SplitString.
using ArrayDinamicoStringhe = QStringList;

// --- text ---------------------------------------------------------------------------------
void ReplaceChar(QString &text, QChar a, QChar b);
QString PadRight(const QString &text, int length);
QString PadLeft(const QString &text, int length);
// The trimmed text written right-aligned so that its last character lands on position 15.
QString PutRightAligned15(const QString &base, const QString &text);
QString ValueAfterEquals(const QString &text, const QString &defaultValue);
// Splits at the first character of separator; empty items are skipped. Returns the count;
// items is left untouched when text or separator is empty.
int SplitString(const QString &text, const QString &separator, ArrayDinamicoStringhe &items);
int MarkerCharKind(const QString &text);
QString TwoDigitText(std::uint16_t number);
QString TimeStampText();
QString CommandLineTail();
// There is no Windows folder here: this is the user's settings folder, where files that the
// program kept in the Windows folder live.
QString WindowsFolder();

// --- numbers ------------------------------------------------------------------------------
// Fixed-point text with "." whatever the locale. The value is taken to 15 significant digits
// and rounded half away from zero at the last decimal.
QString FloatToTextN(int decimals, double value);
QString FloatToText2(double value);
QString FloatToText3(double value);
QString FloatToText5(double value);
// Fixed-point text for the user: at most 10 significant digits, the locale's separator.
QString FormatFixed(int decimals, double value);
// "." separator, leading blanks allowed; 0 unless the whole text converts.
double TextToFloat(const QString &text);
// Reads a whole text as a real with "." separator; false unless it converts wholly.
bool TryTextToFloat(const QString &text, double &value);
bool TextToInt(const QString &text, std::int32_t &value);
bool ParseXYZText(const QString &text, double &x, double &y, double &z);
QString PointToText(const TRpoint &p);
double PowerOfTen(int n);
std::int32_t PowerOfTwo(int n);

// --- files --------------------------------------------------------------------------------
// Copies a file through an 8192-byte buffer. Raises EFOpenError ("ERRORE APERTURA FILE") and
// EFCreateError ("ERRORE CREAZIONE FILE"); a read or write error after opening raises
// EInOutError and removes the partial destination.
void CopyFileContents(const QString &source, const QString &destination);
// The whole file as text, NUL bytes left out; "" when the file does not exist.
QString ReadFileText(const QString &fileName);

} // namespace foundation
