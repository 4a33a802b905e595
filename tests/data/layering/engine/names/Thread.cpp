// layering: violation (std::thread starts a thread of the system)
#include <thread>

void StartThread() {
    std::thread worker([] {});
    worker.join();  // layering: violation
}
