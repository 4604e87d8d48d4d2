#pragma once
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The key=value figures of one answer of the window program.
using TFigures = std::map<std::string, double>;

// The window program as a child process driven over its standard input and output.
class TWindowProcess {
public:
    // env: extra variables, NAME=VALUE.
    TWindowProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});
    ~TWindowProcess();
    TWindowProcess(const TWindowProcess&) = delete;
    TWindowProcess& operator=(const TWindowProcess&) = delete;

    // When the process was spawned (steady clock seconds); 0 when it could not be.
    double Spawned() const { return SpawnedAt; }
    // The next answer, which must start with the word expected; empty when it did not come.
    TFigures Answer(const std::string& expected);
    // Sends one command and returns its answer.
    TFigures Ask(const std::string& command, const std::string& expected);
    // Waits for the process to end; true when it exited with 0.
    bool Finish();

private:
    bool ReadLine(std::string& line);

    pid_t Pid = -1;
    int ToChild = -1;
    int FromChild = -1;
    double SpawnedAt = 0;
    std::string Buffer;
};
