#!/usr/bin/env python3
"""Adds the deal data of the demo to demo-fixture.json: navi messages for most
won auctions (1 to 8 each, both ways, a buyer and a seller settling address,
payment and shipping), winners tables with a quantity above 1 for some, and
two immediate purchases of the first account outside its won list.
The won lists themselves are kept. The same input always gives the same
output: run it again after changing the won lists.

    python3 tools/sitedouble/make-demo-fixture.py
"""
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "demo-fixture.json")

SUBJECT_ADDRESS = "送付先住所、支払い、発送などについて"
SUBJECT_PAID = "支払いが完了しました"
SUBJECT_RECEIVED = "商品を受け取りました"
SUBJECT_OTHER = "その他"

ADDRESSES = [
    ("〒150-0001", "東京都渋谷区神宮前1−2−3 メゾン神宮前201", "山田 花子", "03-1234-5678"),
    ("〒530-0001", "大阪府大阪市北区梅田2−4−9 ㈱梅田企画 気付", "佐藤 健一", "06-2345-6789"),
    ("〒460-0008", "愛知県名古屋市中区栄3−5−12", "鈴木 美咲", "052-345-6789"),
    ("〒980-0021", "宮城県仙台市青葉区中央1−1−1 青葉ハイツ305", "高橋 誠", "022-456-7890"),
    ("〒812-0011", "福岡県福岡市博多区博多駅前2−20−1", "田中 由美", "092-567-8901"),
]
SHIPPING = [("ゆうパック", 1200), ("宅急便コンパクト", 800), ("レターパックプラス", 600),
            ("クリックポスト", 198), ("ゆうパケット", 250)]
BANKS = ["○○銀行 渋谷支店 普通 1234567", "△△信用金庫 本店 普通 7654321", "ゆうちょ銀行 〇一八支店 普通 2345678"]


def digits(price):
    return int(price.replace(",", ""))


def conversation(won, rnd):
    """The deal's messages in posting order: (sent by the buyer, subject, body)."""
    price = digits(won["price"])
    method, fee = rnd.choice(SHIPPING)
    total = price + fee
    post, address, name, tel = rnd.choice(ADDRESSES)
    bank = rnd.choice(BANKS)
    tracking = "%04d-%04d-%04d" % (rnd.randrange(10000), rnd.randrange(10000), rnd.randrange(10000))
    return [
        (False, SUBJECT_ADDRESS,
         "この度はご落札いただき、誠にありがとうございます。\n"
         "落札金額：%s円\n送料：%d円（%s）\n合計：%s円\n"
         "お届け先のご住所・お名前・お電話番号をお知らせください。" % (won["price"], fee, method, f"{total:,}")),
        (True, SUBJECT_ADDRESS,
         "ご連絡ありがとうございます。\n送付先は下記の通りです。\n%s\n%s\n%s\n電話 %s\n"
         "よろしくお願いいたします。" % (post, address, name, tel)),
        (False, SUBJECT_ADDRESS,
         "ご住所確認いたしました。\nお振込先：%s\nお支払いは3日以内にお願いいたします。" % bank),
        (True, SUBJECT_PAID,
         "本日、%s円をお振込いたしました。\nご確認のほどよろしくお願いいたします。" % f"{total:,}"),
        (False, SUBJECT_ADDRESS,
         "ご入金を確認いたしました。\n明日発送の予定です。発送後に追跡番号をお知らせいたします。"),
        (False, SUBJECT_ADDRESS,
         "本日%sにて発送いたしました。\n追跡番号：%s\nお届けまで今しばらくお待ちください。" % (method, tracking)),
        (True, SUBJECT_RECEIVED,
         "本日商品を受け取りました。\n丁寧な梱包ありがとうございました。\n評価させていただきます。"),
        (False, SUBJECT_OTHER,
         "無事到着したとのことで安心いたしました。\nまたの機会がございましたら、よろしくお願いいたします。"),
    ]


def main():
    with open(PATH, encoding="utf-8") as f:
        fixture = json.load(f)
    for account in fixture["accounts"]:
        for won in account.get("won", []):
            won.pop("navi", None)
            won.pop("winners", None)
            rnd = random.Random(won["aid"])
            if rnd.random() < 0.85:
                count = rnd.randint(1, 8)
                won["navi"] = [
                    {"sent": sent, "subject": subject, "body": body} if sent else {"subject": subject, "body": body}
                    for sent, subject, body in conversation(won, rnd)[:count]
                ]
            if rnd.random() < 0.08:
                quantity = rnd.randint(2, 4)
                each = digits(won["price"])
                winners = [{"id": won["seller"], "quantity": str(quantity), "price": f"{each * quantity:,}"}]
                if rnd.random() < 0.5:
                    winners.insert(0, {"id": "other_bidder%02d" % rnd.randrange(100), "quantity": "1",
                                       "price": won["price"], "contact": "mail"})
                won["winners"] = winners
    # Immediate purchases of the first account that are not in its won list
    # (for "即決落札データダウンロード(&P)"): one bought alone, one bought
    # together with another buyer.
    buyer = fixture["accounts"][0]["id"]
    fixture["auctions"] = [
        {"aid": "s2098765401", "title": "即決 新品 ワイヤレスマウス", "price": "2,480",
         "endTime": "12月13日 10時15分", "seller": "pen_shop_tokyo", "buyer": buyer,
         "winners": [{"id": "pen_shop_tokyo", "quantity": "1", "price": "2,480"}]},
        {"aid": "s2098765402", "title": "即決 まとめ売り 切手シート", "price": "1,200",
         "endTime": "12月13日 18時40分", "seller": "zakka_kobe", "buyer": buyer,
         "winners": [{"id": "other_bidder17", "quantity": "2", "price": "2,400", "contact": "mail"},
                     {"id": "zakka_kobe", "quantity": "3", "price": "3,600"}]},
    ]
    with open(PATH, "w", encoding="utf-8") as f:
        json.dump(fixture, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
