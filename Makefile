.PHONY: demo check bench clean

demo:
	bash scripts/demo.sh

check:
	bash scripts/check.sh

bench:
	bash scripts/bench.sh

clean:
	rm -rf build
