// hotsync: runs a HotSync with a conduit and prints the HotSync log.
int main() { return 1; }
