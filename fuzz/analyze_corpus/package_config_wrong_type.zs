func main() {}
//@file package.jsonc
{"name": 42}
