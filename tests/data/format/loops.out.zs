func loops(n: int, items: Array<int>) {
    for i in 0..n {
        print(i);
    }
    for var i = 0; i < n; i++ {
        i += 1;
    }
    var m = 10;
    for var i = 0; i < m; i++ {
        m = m - 1;
    }
    for var i = 0; i < m; i++ {
        print(i);
    }
    for var i = 0; i < 5; i++ {
        let g = () => i;
    }
    for var i = 0; i <= n; i++ {}
    for var i: int = 0; i < n; i++ {}
    for var i = 0; i < n; i += 1 {}
    for var i = 0; i < items.len; i++ {
        total(items[i]);
    }
    for var i = 0; i < items.len; i++ {
        items[i] = 0;
    }
    for x, k in items {}
    for &mut x in items {}
    for {
        break;
    }
    while n > 0 {
        continue;
    }
}
