#pragma once
// The download loops running now, by the cancel flag each watches, so that a
// cancel on any thread can wake the loops it concerns.

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>

namespace kelvane {

class RunningLoops {
public:
    static RunningLoops& all();
    void add(const std::atomic<bool>* cancel, CURLM* multi);
    void remove(const std::atomic<bool>* cancel, CURLM* multi);
    // Wakes every loop watching `cancel`, from any thread.
    void wake(const std::atomic<bool>* cancel);

private:
    std::mutex mutex_;
    std::multimap<const std::atomic<bool>*, CURLM*> loops_;
};

// Makes `multi` one of the running loops while it lives.
class Running {
public:
    Running(const std::atomic<bool>* cancel, CURLM* multi);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    const std::atomic<bool>* cancel_;
    CURLM* multi_;
};

}  // namespace kelvane
