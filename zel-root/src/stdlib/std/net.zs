// Network access for asynchronous programs: connections that send requests,
// and timers. Every operation gives a Promise that `await` waits for.

extern "C" {
    func __zk_net_connect(url: string) *void;
    func __zk_net_request(handle: *void, method: string, path: string) *void;
    func __zk_net_sleep(ms: int) *void;
}

// The answer to one request.
export struct Response {
    status: int;
    body: string;
}

// An open connection to one host.
export struct Connection {
    handle: *void = null;

    // Sends a request with `method` for `path`.
    func request(method: string, path: string) Promise<Response> {
        return Promise<Response>{state: __zk_net_request(this.handle, method, path)};
    }
}

// Opens a connection to the host of `url`.
export func connect(url: string) Promise<Connection> {
    return Promise<Connection>{state: __zk_net_connect(url)};
}

// Completes after `ms` milliseconds.
export func sleep(ms: int) Promise<Unit> {
    return Promise<Unit>{state: __zk_net_sleep(ms)};
}
