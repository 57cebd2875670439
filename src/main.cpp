#include <cstdio>

// The program's entry point. The application shell replaces this when it lands.
int main()
{
    std::puts("Tesmora: the application shell is not built yet.");
    return 0;
}
