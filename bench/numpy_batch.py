"""The batch as a typical numpy script would write it, for comparison.

For each shape, at N 100 with RefreshDelay 10000, at N 2 with RefreshDelay
10 and at the defaults, N 2 with RefreshDelay 1000 (40 cells), it draws a
batch of observations with numpy's generator, forms the sums, sums of
squares and averages, counts observations and averages into the cells, and
computes the fractions and bars; it prints
"shape/config ns-per-observation" per line.
"""
import time

import numpy as np

CELLS = {"bins": 40, "range": (-5.0, 5.0)}
SHAPES = ["uniform", "skewed", "bimodal", "normal"]
CONFIGS = [("N100", 100, 10000), ("N2", 2, 10), ("N2RD1000", 2, 1000)]


def observations(rng, shape, n, delay):
    u = 1.0 - rng.random((delay, n))  # 0 < u <= 1
    if shape == "uniform":
        return u * 10.0 - 5.0
    if shape == "skewed":
        return np.sqrt(u) * 10.0 - 5.0
    if shape == "bimodal":
        d = u - 0.5
        return np.sqrt(2.0 * np.abs(d)) * np.where(d < 0, -5.0, 5.0)
    # Box-Muller, both products of each pair
    half = (n * delay + 1) // 2
    u1 = 1.0 - rng.random(half)
    u2 = rng.random(half)
    r = np.sqrt(np.log(u1) * -2.0)
    theta = u2 * 6.2831853072
    z = np.empty(2 * half)
    z[0::2] = np.sin(theta) * r
    z[1::2] = np.cos(theta) * r
    return (z[: n * delay] * 4.0).reshape(delay, n)


def batch(rng, shape, n, delay, totals):
    x = observations(rng, shape, n, delay)
    averages = x.mean(axis=1)
    totals["data"] += x.sum()
    totals["data_sq"] += (x * x).sum()
    totals["avg"] += averages.sum()
    totals["avg_sq"] += (averages * averages).sum()
    totals["cum"] += np.histogram(x, **CELLS)[0]
    totals["avg_count"] += np.histogram(averages, **CELLS)[0]
    totals["observations"] += x.size
    totals["averages"] += delay
    last = np.histogram(x[-1], **CELLS)[0] / n
    cum = totals["cum"] / totals["observations"]
    avg = totals["avg_count"] / totals["averages"]
    bars = (avg / avg.max() * 75.0).astype(np.int16)
    return last, cum, bars


def time_config(shape, n, delay):
    rng = np.random.default_rng(1234)
    totals = {"data": 0.0, "data_sq": 0.0, "avg": 0.0, "avg_sq": 0.0,
              "cum": np.zeros(40, np.int64), "avg_count": np.zeros(40, np.int64),
              "observations": 0, "averages": 0}
    batches = max(5, 200000 // (n * delay))
    batch(rng, shape, n, delay, totals)
    start = time.perf_counter()
    for _ in range(batches):
        batch(rng, shape, n, delay, totals)
    elapsed = time.perf_counter() - start
    return elapsed * 1e9 / (batches * n * delay)


def main():
    for shape in SHAPES:
        for label, n, delay in CONFIGS:
            print(f"{shape}/{label} {time_config(shape, n, delay):.3f}", flush=True)


if __name__ == "__main__":
    main()
