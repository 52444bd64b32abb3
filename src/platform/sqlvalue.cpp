// own
#include "sqlvalue.h"
// std
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform {

int64_t SqlValue::asInt64() const
{
    if (const auto *i = std::get_if<int64_t>(&m_value))
        return *i;
    if (const auto *d = std::get_if<double>(&m_value))
        return static_cast<int64_t>(std::trunc(*d));
    if (const auto *s = std::get_if<std::string>(&m_value))
        return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double SqlValue::asDouble() const
{
    if (const auto *i = std::get_if<int64_t>(&m_value))
        return static_cast<double>(*i);
    if (const auto *d = std::get_if<double>(&m_value))
        return *d;
    if (const auto *s = std::get_if<std::string>(&m_value))
        return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string SqlValue::asString() const
{
    if (const auto *s = std::get_if<std::string>(&m_value))
        return *s;
    if (const auto *i = std::get_if<int64_t>(&m_value))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&m_value)) {
        std::ostringstream out;
        out.precision(15);
        out << *d;
        return out.str();
    }
    return {};
}

bool SqlValue::operator==(const SqlValue &other) const
{
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    if ((isInteger() || isReal()) && (other.isInteger() || other.isReal())) {
        if (isInteger() && other.isInteger())
            return asInt64() == other.asInt64();
        return asDouble() == other.asDouble();
    }
    return asString() == other.asString();
}

} // namespace platform
