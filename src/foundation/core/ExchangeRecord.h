// Fixed records of the siblings' binary input files: little-endian 16- and 32-bit integers,
// 32- and 64-bit IEEE reals and blank-padded Windows-1252 texts, with no padding between fields.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace foundation {

// A record built field by field to its declared size; bytes() refuses a record that does not
// end exactly there.
class TExchangeRecord
{
public:
    explicit TExchangeRecord(int size);

    TExchangeRecord &i16(std::int16_t value);
    TExchangeRecord &i32(std::int32_t value);
    TExchangeRecord &f32(float value);
    TExchangeRecord &f64(double value);
    // The text's first bytes up to the width, the rest blanks, no terminator.
    TExchangeRecord &text(const QString &value, int width);
    TExchangeRecord &blanks(int count);
    TExchangeRecord &zeros(int count);
    // The same real `count` times.
    TExchangeRecord &f32s(float value, int count);

    int size() const { return static_cast<int>(m_bytes.size()); }
    const QByteArray &bytes() const;

private:
    void append(const void *data, int size);
    QByteArray m_bytes;
    int m_declared;
};

// The nearest whole number, halves to the even neighbour (0.375 * 100 gives 38, 12.5 gives 12).
double RoundHalfEven(double value);
// Rounded to whole hundredths and stored as hundredths (value * 100, rounded).
inline float Hundredths(double value) { return static_cast<float>(RoundHalfEven(value * 100.0)); }
// Rounded to whole hundredths, in units (value * 100, rounded, / 100).
inline float ToHundredth(double value) { return static_cast<float>(RoundHalfEven(value * 100.0) / 100.0); }

// Writes a whole file: under a temporary name, then put in place, so that a failure leaves the
// old file (or none). Raises EFCreateError with the platform's message on failure.
void WriteExchangeFile(const QString &path, const QByteArray &bytes);

// An exchange file that collects records between its open and its close: created (in its
// temporary form) when opened, put in place when closed. Dropped without a close, the file of
// that name stays as it was.
class TExchangeStream
{
public:
    TExchangeStream();
    ~TExchangeStream();
    TExchangeStream(const TExchangeStream &) = delete;
    TExchangeStream &operator=(const TExchangeStream &) = delete;

    // Raises EFCreateError when the file cannot be created.
    void open(const QString &path);
    bool isOpen() const;
    // Raises ETerravox when the stream is not open, EInOutError when the write fails.
    void write(const QByteArray &bytes);
    // Puts the file in place; nothing when not open. Raises EInOutError/EFCreateError on failure.
    void close();
    // Drops the file without putting it in place.
    void cancel();

private:
    struct Impl;
    Impl *m_impl;
};

} // namespace foundation
