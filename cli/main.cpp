// Console program entry.
#include <cstdio>

int main() {
    std::puts("quorvex 1.0.2");
    return 0;
}
