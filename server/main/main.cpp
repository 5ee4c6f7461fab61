// lumapip-server: the shared tree, sign-in and picture store for every player.
#include <cstdio>

int main() {
    std::fputs("lumapip-server: nothing is served yet\n", stderr);
    return 1;
}
