// handheld: shows and changes a simulated handheld's databases.
int main() { return 1; }
