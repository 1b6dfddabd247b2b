func main() {}
//@fifo package.jsonc
