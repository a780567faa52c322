// A fingerprint of what a book would write to its file, so that a window asks to save only
// when the rows differ from what was last read or written. The cells are chained one by one, so
// moving text from one cell to the next changes the stamp.
#pragma once

#include <QHash>
#include <QString>
#include <cstddef>

namespace survey {

class TContentStamp
{
public:
    void add(const QString &cell) { m_value = qHash(cell, m_value); }
    // Ends a row, so that rows of different lengths cannot read as one another.
    void endRow() { m_value = qHash(++m_rows, m_value); }
    // Chains the value of another stamp (a part of the rows stamped on its own).
    void addStamp(std::size_t value) { m_value = qHash(value, m_value); }
    std::size_t value() const { return m_value; }

private:
    std::size_t m_value = 0x9e3779b9u;
    std::size_t m_rows = 0;
};

} // namespace survey
