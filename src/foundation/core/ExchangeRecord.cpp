/*
 * Builds fixed-length binary records and writes them to disk through a staged file. Each field
 * method converts its value to little-endian bytes and passes them to append, which guards the
 * upper length limit, while bytes() demands the exact length. The finished bytes go to a
 * TExchangeStream, used as open, any number of writes, then close. Nothing takes the target's name
 * before close commits it, and a failed write drops the staged file, so the stream must be opened
 * again.
 */
#include "foundation/core/ExchangeRecord.h"

#include "foundation/core/ETerravox.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <memory>

namespace foundation {

TExchangeRecord::TExchangeRecord(int size) : m_declared(size)
{
    m_bytes.reserve(size);
}

void TExchangeRecord::append(const void *data, int size)
{
    // Checked before appending, so a refused field leaves the record as it was.
    if (m_bytes.size() + size > m_declared)
        throw ETerravox(QStringLiteral("Record di scambio oltre la sua lunghezza (%1 byte)").arg(m_declared));
    m_bytes.append(static_cast<const char *>(data), size);
}

TExchangeRecord &TExchangeRecord::i16(std::int16_t value)
{
    const std::int16_t le = qToLittleEndian(value);
    append(&le, 2);
    return *this;
}

TExchangeRecord &TExchangeRecord::i32(std::int32_t value)
{
    const std::int32_t le = qToLittleEndian(value);
    append(&le, 4);
    return *this;
}

TExchangeRecord &TExchangeRecord::f32(float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    // The real's bits are copied into an integer so that the byte order is changed on an integer,
    // never on a float value.
    std::memcpy(&bits, &value, sizeof(bits));
    bits = qToLittleEndian(bits);
    append(&bits, 4);
    return *this;
}

TExchangeRecord &TExchangeRecord::f64(double value)
{
    std::uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    bits = qToLittleEndian(bits);
    append(&bits, 8);
    return *this;
}

TExchangeRecord &TExchangeRecord::text(const QString &value, int width)
{
    // The text is encoded before it is cut, so the width counts bytes. "ABC" at width 5 becomes
    // "ABC" and two blanks.
    QByteArray bytes = platform::encode1252(value).left(width);
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    append(bytes.constData(), width);
    return *this;
}

TExchangeRecord &TExchangeRecord::blanks(int count)
{
    const QByteArray bytes(count, ' ');
    append(bytes.constData(), count);
    return *this;
}

TExchangeRecord &TExchangeRecord::zeros(int count)
{
    const QByteArray bytes(count, '\0');
    append(bytes.constData(), count);
    return *this;
}

TExchangeRecord &TExchangeRecord::f32s(float value, int count)
{
    for (int i = 0; i < count; ++i)
        f32(value);
    return *this;
}

const QByteArray &TExchangeRecord::bytes() const
{
    // A record left short shows up here, since append refuses only excess: 96 bytes of a declared
    // 100 raise the error.
    if (m_bytes.size() != m_declared)
        throw ETerravox(QStringLiteral("Record di scambio di %1 byte invece di %2").arg(m_bytes.size()).arg(m_declared));
    return m_bytes;
}

double RoundHalfEven(double value)
{
    // The default rounding mode of the floating-point environment sends halves to even.
    return std::nearbyint(value);
}

void WriteExchangeFile(const QString &path, const QByteArray &bytes)
{
    TExchangeStream stream;
    stream.open(path);
    stream.write(bytes);
    stream.close();
}

// A null file means the stream is not open; isOpen, write and close all go by this.
struct TExchangeStream::Impl {
    std::unique_ptr<platform::StagedFile> file;
};

TExchangeStream::TExchangeStream() : m_impl(new Impl) {}

TExchangeStream::~TExchangeStream()
{
    // Does not call close, so records written without an explicit close are never put in place.
    delete m_impl;
}

void TExchangeStream::open(const QString &path)
{
    m_impl->file = std::make_unique<platform::StagedFile>(path);
    if (!m_impl->file->open()) {
        // The message is taken before the reset, because the failure is held by the file object
        // being destroyed. The reset then leaves the stream not open.
        const QString message = platform::describeFileFailure(m_impl->file->failure());
        m_impl->file.reset();
        throw EFCreateError(message);
    }
}

bool TExchangeStream::isOpen() const
{
    return m_impl->file != nullptr;
}

void TExchangeStream::write(const QByteArray &bytes)
{
    if (!m_impl->file)
        throw ETerravox(QStringLiteral("File di scambio non aperto"));
    if (!m_impl->file->write(bytes)) {
        const QString message = platform::describeFileFailure(m_impl->file->failure());
        m_impl->file.reset();
        throw EInOutError(message);
    }
}

void TExchangeStream::close()
{
    if (!m_impl->file)
        return;
    // Moving the file out first makes the stream closed whichever step below raises, so a second
    // close does nothing instead of trying the commit again.
    std::unique_ptr<platform::StagedFile> file = std::move(m_impl->file);
    platform::FileFailure failure;
    // The staged file has to finish successfully before it may be committed; a failure here raises
    // with the target not yet replaced.
    if (!file->finish())
        throw EInOutError(platform::describeFileFailure(file->failure()));
    if (!platform::commitStagedFiles({file.get()}, &failure))
        throw EFCreateError(platform::describeFileFailure(failure));
}

void TExchangeStream::cancel()
{
    m_impl->file.reset();
}

} // namespace foundation
