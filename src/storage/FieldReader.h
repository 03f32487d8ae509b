#pragma once
// Reads a stored record field by field. Records grew over the versions, so
// one that ends between two fields is an older, shorter form: the fields
// after its end keep their defaults. One that ends inside a field, holds a
// field that does not decode, or lacks a field that has no default is
// damaged, and the reader says which field it stopped at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Format.h"
#include "serial/SerialCodec.h"

class FieldReader {
public:
    FieldReader(const uint8_t* data, size_t length) : data(data), length(length) {}
    explicit FieldReader(const std::vector<uint8_t>& bytes) : FieldReader(bytes.data(), bytes.size()) {}

    // Reads the next field into `value`. False, with `value` kept, once the
    // record has ended or a field has failed.
    template<typename T>
    bool field(const char* name, T& value) {
        if (stopped) return false;
        if (used == length) {
            stopped = true;
            return false;
        }
        size_t left = length - used;
        size_t n = SerialCodec<T>::decode(data + used, left, value);
        if (n == 0 || n > left) {
            stopped = true;
            problem = formatString("the $+ does not decode", name);
            return false;
        }
        used += n;
        return true;
    }

    // A field without a default: a record that ends before it is damaged.
    template<typename T>
    bool required(const char* name, T& value) {
        if (field(name, value)) return true;
        if (problem.empty()) problem = formatString("it ends before the $+", name);
        return false;
    }

    bool isDamaged() const { return !problem.empty(); }
    // What is wrong, for a damaged record; empty otherwise.
    const std::string& getProblem() const { return problem; }
    size_t getUsed() const { return used; }
    // The bytes after the last field read.
    std::vector<uint8_t> rest() const { return std::vector<uint8_t>(data + used, data + length); }

private:
    const uint8_t* data;
    size_t length;
    size_t used = 0;
    bool stopped = false;
    std::string problem;
};
