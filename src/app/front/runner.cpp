// kro-render's runner: files worked on by many threads, reported in order.
#include "app/front/runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void runInOrder(std::size_t count, unsigned jobs, const std::function<Outcome(std::size_t)>& work,
    const std::function<void(std::size_t)>& begin, const std::function<void(const Outcome&)>& end)
{
    auto oneByOne = [&] {
        for (std::size_t i = 0; i < count; i++) {
            begin(i);
            end(work(i));
        }
    };
    if (jobs <= 1 || count < 2) {
        oneByOne();
        return;
    }

    std::vector<Outcome> outcomes(count);
    std::vector<bool> ready(count, false);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;

    auto worker = [&] {
        for (std::size_t i = next++; i < count && !stop; i = next++) {
            Outcome outcome = work(i);
            std::lock_guard<std::mutex> hold(lock);
            outcomes[i] = std::move(outcome);
            ready[i] = true;
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // As many threads as the system gives, up to jobs: where it gives none
    // (a limit on processes or memory), this thread does the work alone.
    try {
        threads.reserve(std::min<std::size_t>(jobs, count));
        for (std::size_t t = 0; t < jobs && t < count; t++)
            threads.emplace_back(worker);
    } catch (const std::exception&) {
        if (threads.empty()) {
            oneByOne();
            return;
        }
    }
    // The threads are joined on every way out, a failed write on standard
    // output too.
    struct Join {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        ~Join()
        {
            stop = true;
            for (std::thread& thread : threads)
                thread.join();
        }
    } join{threads, stop};

    for (std::size_t i = 0; i < count; i++) {
        Outcome outcome;
        {
            std::unique_lock<std::mutex> hold(lock);
            readyChanged.wait(hold, [&] { return ready[i]; });
            outcome = std::move(outcomes[i]);
        }
        begin(i);
        end(outcome);
    }
}
