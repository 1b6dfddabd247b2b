// Asynchronous page fetching with retries and a simple response cache.
//
// Every network operation returns a `Promise`; callers `await` them in
// order. Failures are thrown as `FetchError` values and caught at the
// boundary where a retry or a fallback makes sense.

import { println } from "std/io";
import * as net from "std/net";

export struct FetchError {
    url: string;
    status: int;

    impl Error {
        func message() string {
            return this.url;
        }
    }
}

// The network's answer, kept whole in the cache.
typedef Response = net.Response;

struct CacheEntry {
    url: string;
    response: Response;
}

struct Cache {
    entries: Array<CacheEntry>;

    func find(url: string) ?&Response {
        for entry in this.entries {
            if entry.url == url {
                return &entry.response;
            }
        }
        return null;
    }

    mut func store(url: string, response: Response) {
        this.entries.push(CacheEntry{url: url, response: response});
    }
}

// Sends one GET request; a status of 400 or above is thrown.
async func get(url: string) Promise<Response> {
    let connection = await net.connect(url);
    let response = await connection.request("GET", url);
    if response.status >= 400 {
        throw new FetchError{url: url, status: response.status};
    }
    return response;
}

// Retries transient failures (5xx) up to `attempts` times, waiting twice as
// long after each failure.
async func get_with_retry(url: string, attempts: int = 3) Promise<Response> {
    var delay_ms = 100;
    for var attempt = 1; attempt <= attempts; attempt++ {
        try {
            return await get(url);
        } catch FetchError as err {
            if err.status < 500 || attempt == attempts {
                throw err;
            }
            println("retry {} for {} after {} ms", attempt, url, delay_ms);
        }
        await net.sleep(delay_ms);
        delay_ms *= 2;
    }
    throw new FetchError{url: url, status: 0};
}

// Fetches through the cache; only successful responses are stored.
async func fetch_cached(cache: &mut Cache, url: string) Promise<string> {
    if let hit = cache.find(url) {
        return hit.body;
    }
    let response = await get_with_retry(url);
    cache.store(url, response);
    return response.body;
}

// Fetches every page, keeping going after a failure; returns how many
// pages were fetched.
export async func fetch_all(urls: &[string]) Promise<int> {
    var cache = Cache{entries: []};
    var fetched = 0;
    for url in urls {
        let body = try await fetch_cached(&mut cache, url) catch FetchError as err {
            println("giving up on {}: {}", err.url, err.status);
            continue;
        };
        println("{}: {} bytes", url, body.len());
        fetched++;
    }
    return fetched;
}

async func main() Promise<int> {
    let urls = ["https://example.test/a", "https://example.test/b"];
    let count = await fetch_all(urls.slice(0, urls.len()));
    let pending = fetch_all(urls.slice(0, urls.len()));
    if !pending.is_ready() {
        println("still waiting");
    }
    return count == urls.len() ? 0 : 1;
}
