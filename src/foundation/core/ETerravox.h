// Exceptions of the main program.
#pragma once

#include <QString>
#include <stdexcept>

namespace foundation {

// The main program's own error: carries a message meant for the user (already translated
// where the raiser translates it).
class ETerravox : public std::runtime_error
{
public:
    explicit ETerravox(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// File could not be opened for reading.
class EFOpenError : public ETerravox
{
public:
    using ETerravox::ETerravox;
};

// File could not be created for writing.
class EFCreateError : public ETerravox
{
public:
    using ETerravox::ETerravox;
};

// Read or write failed after the file was opened.
class EInOutError : public ETerravox
{
public:
    using ETerravox::ETerravox;
};

} // namespace foundation
