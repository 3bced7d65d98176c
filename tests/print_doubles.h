// Forced into every test: a failing comparison prints a double with all 17 significant
// digits (and a float with 9), so that two values that differ in their last bits never
// look the same in the message.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace testing::internal {

template <typename T>
void print_all_digits(const T& value, ::std::ostream* os) {
    const std::streamsize precision = os->precision(std::numeric_limits<T>::max_digits10);
    *os << value;
    os->precision(precision);
}

template <>
class UniversalPrinter<double> {
  public:
    static void Print(const double& value, ::std::ostream* os) { print_all_digits(value, os); }
};

template <>
class UniversalPrinter<float> {
  public:
    static void Print(const float& value, ::std::ostream* os) { print_all_digits(value, os); }
};

}  // namespace testing::internal
