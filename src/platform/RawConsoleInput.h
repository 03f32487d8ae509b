#pragma once
// Byte-wise reading of standard input. On a terminal, line editing and echo
// are off for the lifetime of the object; the previous mode comes back when it
// ends, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT arrive meanwhile (the
// signal then goes on to the handler that was in place before).
class RawConsoleInput {
public:
    RawConsoleInput();
    ~RawConsoleInput();
    RawConsoleInput(const RawConsoleInput&) = delete;
    RawConsoleInput& operator=(const RawConsoleInput&) = delete;

    // Standard input is a terminal (and was switched).
    bool isTerminal() const { return terminal; }
    // The next byte, or -1 at the end of input, on an error or once one of the
    // signals above has arrived.
    int readChar();

private:
    bool terminal = false;
};
