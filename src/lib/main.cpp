// Desktop program entry. The window shell is built on top of the command table.
#include <cstdio>

int main() {
    std::puts("Quorvex desktop: window not built yet");
    return 0;
}
